#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class AboutBox;
}

// The About dialog. It exists for the whole run but nothing opens it.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);
    ~AboutBox() override;

public slots:
    void OKButtonClick();

private:
    std::unique_ptr<Ui::AboutBox> ui;
};
