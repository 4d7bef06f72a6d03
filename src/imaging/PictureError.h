#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace imaging {

// A picture that cannot be read, written or converted. The text is what the
// error box shows.
class PictureError : public std::exception {
public:
    explicit PictureError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// Pictures with more pixels than this are refused before anything is decoded:
// a few bytes of header must not make the program allocate gigabytes.
inline constexpr qint64 kMaxPixels = 100'000'000;

// "Picture too large: W x H pixels ..." for a header that announces too many pixels.
PictureError tooLargeError(qint64 width, qint64 height);

} // namespace imaging
