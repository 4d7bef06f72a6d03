#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <functional>
#include <optional>
#include <vector>

class QIODevice;

namespace store::xml {

// A small pull scanner for the XML that ADO writes, reading a device piece by
// piece. Unlike a conforming XML reader it keeps attribute values exactly as
// written: ADO writes TAB, CR and LF (and other control characters) raw inside
// values, and the normalisation a conforming reader applies would turn the line
// breaks of an address into spaces. It resolves namespaces and knows only the
// predefined entities and character references: a document type declaration
// is refused, so no entity can expand. Text content is skipped. Names and
// values are UTF-8; a UTF-16 file (with byte-order mark, or declared) is
// turned into UTF-8 as it is read.
class XmlScanner {
public:
    enum class Token { StartElement, EndElement, EndOfDocument };

    struct Attribute {
        QByteArray ns;    // namespace URI, empty for an unprefixed attribute
        QByteArray local; // name without prefix
        QByteArray value; // with references replaced, UTF-8
        int streamed = -1; // the number the sink gave a value it took, else -1
    };

    // Takes a long value piece by piece instead of the scanner keeping it
    // whole (a photo's hex digits): begin, appends, then finish, which gives
    // the number the attribute carries as `streamed`.
    class ValueSink {
    public:
        virtual ~ValueSink() = default;
        virtual void begin() = 0;
        virtual void append(const char *text, qsizetype n) = 0;
        virtual int finish() = 0;
    };
    // Values longer than this go to the sink, when there is one.
    static constexpr qsizetype kStreamFrom = qsizetype(1) << 20;
    // Asked, for an unprefixed attribute of an element whose value turns out
    // long, for the sink that takes it; nullptr keeps it whole. The element's
    // namespace is resolved with the declarations of the elements around it.
    using SinkFor = std::function<ValueSink *(const QByteArray &elementNs, const QByteArray &elementLocal,
                                              const QByteArray &attribute)>;
    void setSinkFor(SinkFor sinkFor) { sinkFor_ = std::move(sinkFor); }

    // `maxValueBytes`: the longest attribute value accepted, in bytes of UTF-8.
    XmlScanner(QIODevice &in, qint64 maxValueBytes);

    Token next();
    // Of the last start (or end) element.
    const QByteArray &ns() const { return ns_; }
    const QByteArray &localName() const { return local_; }
    const std::vector<Attribute> &attributes() const { return attributes_; }
    int depth() const { return int(open_.size()); }
    // After a start element: skips everything up to its end.
    void skipElement();

    qint64 bytesRead() const { return consumed_ + pos_; }
    int lineNumber() const;
    // Throws the format error, with the line it occurred on.
    [[noreturn]] void fail(const QString &what) const;

private:
    bool fill(qsizetype need);
    void readMore();
    void consume(qsizetype n) { pos_ += n; }
    char peek(qsizetype at = 0) const { return buf_[pos_ + at]; }
    void skipWhiteSpace(bool mayEnd);
    // Skips up to and past `terminator`; the text before it is returned when
    // `keep` is set (at most `limit` bytes).
    QByteArray skipPast(const char *terminator, bool keep = false, qsizetype limit = 0);
    QByteArray name();
    // Returns the number a sink gave the value, or -1 when `out` holds it. The
    // sink is asked for once the value is long, and only when `sink` is set.
    int value(char quote, QByteArray &out, const std::function<ValueSink *()> *sink);
    void reference(QByteArray &out);
    void startTag();
    void endTag();
    void declaration(const QByteArray &text);
    QByteArray resolve(const QByteArray &prefix, bool isAttribute) const;
    [[noreturn]] void truncated() const;

    QIODevice &in_;
    qint64 maxValueBytes_;
    SinkFor sinkFor_;
    QByteArray buf_;
    qsizetype pos_ = 0;
    qsizetype end_ = 0;
    qint64 consumed_ = 0;     // bytes of UTF-8 dropped from the front of buf_
    qint64 linesBefore_ = 0;  // line breaks in what was dropped
    bool eof_ = false;
    bool started_ = false;    // the first bytes were looked at
    std::optional<QStringDecoder> decoder_; // the file is not UTF-8

    struct Binding {
        QByteArray prefix, uri;
        int depth;
    };
    std::vector<Binding> bindings_;
    std::vector<QByteArray> open_; // qualified names of the open elements
    bool rootSeen_ = false;
    bool pendingEnd_ = false;

    QByteArray ns_, local_, qname_;
    std::vector<Attribute> attributes_;
    std::vector<QByteArray> rawNames_;
};

} // namespace store::xml
