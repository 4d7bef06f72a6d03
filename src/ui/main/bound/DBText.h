#pragma once

#include <QLabel>
#include <memory>

namespace store {
class DataSource;
class FieldDataLink;
} // namespace store

// A read-only text that shows one field of the current record.
class DBText : public QLabel {
    Q_OBJECT
public:
    explicit DBText(QWidget *parent = nullptr);
    ~DBText() override;

    void bind(store::DataSource *source, const QString &fieldName);

private:
    std::unique_ptr<store::FieldDataLink> link_;
};
