/*
 * Turns the bytes of a device into a stream of start and end elements, with namespaced names and
 * raw attribute values. readMore and fill keep a window of UTF-8 text in buf_ between pos_ and
 * end_, decoding other encodings as the pieces arrive. They drop consumed bytes from the front but
 * count them in consumed_ and linesBefore_, so bytesRead and lineNumber stay continuous. next
 * looks at the byte after '<' and hands off to startTag or endTag, or skips instructions, comments
 * and CDATA. open_ and bindings_ are stacks of open elements and namespace declarations that every
 * tag pushes or pops, and every error leaves through fail as a FormatError carrying the line.
 */
#include "XmlScanner.h"

#include "FormatError.h"

#include <QIODevice>
#include <QSet>
#include <algorithm>
#include <cstring>

namespace store::xml {

namespace {

// The bytes asked of the device per read; the buffer grows by about this much each time more text
// is needed.
constexpr qsizetype kChunk = 256 * 1024;
// Limits that turn an outsized file into a FormatError instead of unbounded memory use: bytes in
// one name, nesting depth of elements, and attributes in one tag.
constexpr qsizetype kMaxNameBytes = 64 * 1024;
constexpr int kMaxDepth = 256;
constexpr qsizetype kMaxAttributes = 100000;

// Only the four XML white-space bytes count here; other control characters are content.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes that end a name.
bool endsName(char c)
{
    // Quotes, '<' and '?' end a name too, so name() stops at the first byte that cannot belong to
    // one, and the check that follows reports it there.
    return isSpace(c) || c == '=' || c == '>' || c == '/' || c == '<' || c == '\'' || c == '"' || c == '?';
}

// Encodes one code point as one to four UTF-8 bytes, chosen by its range: 0xE9 is below 0x800 and
// becomes 0xC3 0xA9. reference() passes only code points at most 0x10FFFF that are not surrogates.
void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

} // namespace

XmlScanner::XmlScanner(QIODevice &in, qint64 maxValueBytes) : in_(in), maxValueBytes_(maxValueBytes)
{
}

int XmlScanner::lineNumber() const
{
    // Adds the line breaks already dropped from the buffer to those before the cursor, counting
    // from one: with 10 dropped and 2 before pos_, the line is 13.
    return int(linesBefore_ + std::count(buf_.constData(), buf_.constData() + std::min(pos_, end_), '\n') + 1);
}

void XmlScanner::fail(const QString &what) const
{
    throw FormatError(QStringLiteral("%1 (line %2)").arg(what).arg(lineNumber()));
}

void XmlScanner::truncated() const
{
    fail(QStringLiteral("The file ends before the record set is complete"));
}

// Reads one more piece of the device onto the end of the buffer, turning it
// into UTF-8 when the file is in another encoding.
void XmlScanner::readMore()
{
    // Once the cursor is at least half way through the buffer, the unread tail moves to the front,
    // so the buffer does not grow with the file. With end_ at 1000 and pos_ at 600, 400 bytes move
    // down, and consumed_ grows by 600. Pointers into buf_ taken before a fill are stale
    // afterwards.
    if (pos_ > 0 && pos_ >= end_ / 2) {
        linesBefore_ += std::count(buf_.constData(), buf_.constData() + pos_, '\n');
        consumed_ += pos_;
        std::memmove(buf_.data(), buf_.constData() + pos_, size_t(end_ - pos_));
        end_ -= pos_;
        pos_ = 0;
    }
    QByteArray raw(kChunk, Qt::Uninitialized);
    const qint64 n = in_.read(raw.data(), kChunk);
    if (n < 0)
        throw FormatError(QStringLiteral("The file cannot be read: %1").arg(in_.errorString()));
    // At the end of the device the decoder is flushed with an empty piece, so a sequence it held
    // back as incomplete is either emitted or reported.
    if (n == 0) {
        eof_ = true;
        if (decoder_) {
            const QString rest = (*decoder_)(QByteArrayView());
            if (decoder_->hasError())
                fail(QStringLiteral("The file's text is not valid in its encoding"));
            buf_.truncate(end_);
            buf_.append(rest.toUtf8());
            end_ = buf_.size();
        }
        return;
    }
    raw.truncate(n);
    // The encoding is judged once, from the first piece only. A mark at its start decides it, or
    // else a '<' paired with a zero byte, which is how the first character of an XML file looks in
    // UTF-16 of either byte order.
    if (!started_) {
        started_ = true;
        // A byte-order mark, or "<" as a UTF-16 unit, tells the encoding.
        if (raw.startsWith("\xEF\xBB\xBF")) {
            // The three-byte UTF-8 mark is dropped and no decoder is set, so the bytes after it
            // are used as they are.
            raw.remove(0, 3);
        } else if (raw.startsWith("\xFF\xFE") || (raw.size() >= 2 && raw[0] == '<' && raw[1] == '\0')) {
            decoder_.emplace(QStringConverter::Utf16LE);
        } else if (raw.startsWith("\xFE\xFF") || (raw.size() >= 2 && raw[0] == '\0' && raw[1] == '<')) {
            decoder_.emplace(QStringConverter::Utf16BE);
        }
        if (decoder_) {
            if (raw.startsWith("\xFF\xFE") || raw.startsWith("\xFE\xFF"))
                raw.remove(0, 2);
        }
    }
    // From here on everything appended to buf_ is UTF-8, whatever the file's encoding.
    if (decoder_) {
        const QString text = (*decoder_)(raw);
        if (decoder_->hasError())
            fail(QStringLiteral("The file's text is not valid in its encoding"));
        raw = text.toUtf8();
    }
    buf_.truncate(end_);
    buf_.append(raw);
    end_ = buf_.size();
}

bool XmlScanner::fill(qsizetype need)
{
    // Returns false only when the device is exhausted with fewer than `need` bytes left, so
    // callers check it before peeking.
    while (end_ - pos_ < need) {
        if (eof_)
            return false;
        readMore();
    }
    return true;
}

void XmlScanner::skipWhiteSpace(bool mayEnd)
{
    for (;;) {
        while (pos_ < end_ && isSpace(buf_[pos_]))
            ++pos_;
        if (pos_ < end_)
            return;
        if (!fill(1)) {
            if (mayEnd)
                return;
            truncated();
        }
    }
}

QByteArray XmlScanner::skipPast(const char *terminator, bool keep, qsizetype limit)
{
    const qsizetype length = qsizetype(std::strlen(terminator));
    QByteArray kept;
    for (;;) {
        if (!fill(length))
            truncated();
        const char *begin = buf_.constData() + pos_;
        const auto found = std::search(begin, buf_.constData() + end_, terminator, terminator + length);
        if (found != buf_.constData() + end_) {
            if (keep)
                kept.append(begin, found - begin);
            pos_ += (found - begin) + length;
            return kept;
        }
        // Keep what could be the start of the terminator.
        const qsizetype done = end_ - pos_ - (length - 1);
        if (keep)
            kept.append(begin, done);
        pos_ += done;
        // The limit applies only to kept text; comments and CDATA are skipped whatever their
        // length.
        if (keep && kept.size() > limit)
            fail(QStringLiteral("The file is not XML: a declaration or instruction has no end"));
        // Asking for one byte more than the terminator's length forces a read beyond the length-1
        // bytes kept back. With "?>" and 100 unmatched bytes, 99 are passed and one stays, and
        // then at least three must be available.
        if (!fill(length + 1))
            truncated();
    }
}

QByteArray XmlScanner::name()
{
    QByteArray result;
    for (;;) {
        // A name may span a refill: the part seen so far is appended, and more is read only when
        // the scan reached end_.
        qsizetype at = pos_;
        while (at < end_ && !endsName(buf_[at]))
            ++at;
        result.append(buf_.constData() + pos_, at - pos_);
        pos_ = at;
        if (result.size() > kMaxNameBytes)
            fail(QStringLiteral("The file is not XML: a name is too long"));
        if (at < end_)
            break;
        if (!fill(1))
            truncated();
    }
    if (result.isEmpty())
        fail(QStringLiteral("The file is not XML: a name is missing"));
    // Beyond the ending bytes, a name is refused only for a leading digit, '-', '.' or ':', a
    // trailing colon, more than one colon, or an '&' or ';' inside it.
    const char first = result[0];
    if ((first >= '0' && first <= '9') || first == '-' || first == '.' || first == ':' || result.endsWith(':')
        || result.count(':') > 1 || result.contains('&') || result.contains(';'))
        fail(QStringLiteral("The file is not XML: \"%1\" is not a name").arg(QString::fromUtf8(result.left(100))));
    return result;
}

// Adds the character of the reference at the cursor ("&…;") to `out`.
void XmlScanner::reference(QByteArray &out)
{
    // The reference is read through ';' and capped at 12 bytes, so an '&' with no ';' fails
    // instead of swallowing the rest of the value.
    consume(1); // '&'
    QByteArray ref;
    for (;;) {
        if (!fill(1))
            truncated();
        const char c = peek();
        consume(1);
        if (c == ';')
            break;
        ref.append(c);
        if (ref.size() > 12)
            fail(QStringLiteral("The file is not XML: a reference has no end"));
    }
    if (ref == "amp")
        out.append('&');
    else if (ref == "lt")
        out.append('<');
    else if (ref == "gt")
        out.append('>');
    else if (ref == "quot")
        out.append('"');
    else if (ref == "apos")
        out.append('\'');
    else if (ref.startsWith('#')) {
        bool ok = false;
        // "#x41" is read in base 16 and "#65" in base 10, and both give 0x41. Signs and spaces are
        // refused explicitly, as are surrogates, 0xFFFE, 0xFFFF and anything above 0x10FFFF.
        const uint code = ref.startsWith("#x") ? ref.mid(2).toUInt(&ok, 16) : ref.mid(1).toUInt(&ok, 10);
        // Control characters are accepted too (NUL included): ADO writes them
        // raw, and a text of the register may hold any of them.
        if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF
            || ref.contains('+') || ref.contains('-') || ref.contains(' '))
            fail(QStringLiteral("The file is not XML: &%1; is no character").arg(QString::fromLatin1(ref)));
        appendUtf8(out, char32_t(code));
    } else {
        fail(QStringLiteral("The file uses the entity &%1;, which is not defined; a saved record set uses none")
                 .arg(QString::fromUtf8(ref.left(12))));
    }
}

int XmlScanner::value(char quote, QByteArray &out, const std::function<ValueSink *()> *sinkFor)
{
    // Each pass takes the plain run up to the next '&' or the closing quote, expands at most one
    // reference, and then rescans. begin is recomputed each pass because fill may move the buffer.
    out.clear();
    bool streaming = false;
    ValueSink *sink = nullptr;
    for (;;) {
        if (pos_ >= end_ && !fill(1))
            truncated();
        const char *begin = buf_.constData() + pos_;
        const qsizetype available = end_ - pos_;
        const void *q = std::memchr(begin, quote, size_t(available));
        const qsizetype run = q ? static_cast<const char *>(q) - begin : available;
        const void *amp = std::memchr(begin, '&', size_t(run));
        const qsizetype plain = amp ? static_cast<const char *>(amp) - begin : run;
        // Only the plain run is checked for '<'. Bytes after an '&' are checked on a later pass,
        // and a '<' produced by &lt; is kept.
        if (std::memchr(begin, '<', size_t(plain)))
            fail(QStringLiteral("The file is not XML: \"<\" inside an attribute value"));
        out.append(begin, plain);
        pos_ += plain;
        if (amp)
            reference(out);
        // The factory is asked once, when the value reaches 1 MiB. Clearing sinkFor means a
        // nullptr answer keeps the value whole and held to maxValueBytes_. With a sink, the
        // gathered megabyte goes out in one append, each later run goes straight to the sink and
        // out is emptied, so a streamed value is not held to maxValueBytes_.
        if (sinkFor && !streaming && out.size() >= kStreamFrom) {
            sink = (*sinkFor)();
            sinkFor = nullptr;
            if (sink) {
                streaming = true;
                sink->begin();
            }
        }
        if (streaming) {
            sink->append(out.constData(), out.size());
            out.resize(0);
        } else if (out.size() > maxValueBytes_) {
            fail(QStringLiteral("A value in the file is too long (more than %1 bytes)").arg(maxValueBytes_));
        }
        // The value ends only when a quote was found with no '&' before it; otherwise that quote
        // is found again on the next pass.
        if (!amp && q) {
            consume(1);
            return streaming ? sink->finish() : -1;
        }
    }
}

QByteArray XmlScanner::resolve(const QByteArray &prefix, bool isAttribute) const
{
    // An unprefixed attribute has no namespace, unlike an unprefixed element, which takes the
    // innermost default declaration.
    if (prefix.isEmpty() && isAttribute)
        return QByteArray();
    if (prefix == "xml")
        return QByteArrayLiteral("http://www.w3.org/XML/1998/namespace");
    // Scanning from the back finds the innermost declaration, so a prefix redeclared in a nested
    // element shadows the outer one.
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
        if (it->prefix == prefix)
            return it->uri;
    // An unprefixed element with no default declaration in scope has no namespace; only an
    // undeclared named prefix fails.
    if (prefix.isEmpty())
        return QByteArray();
    fail(QStringLiteral("The file is not XML: the namespace prefix \"%1\" is not declared").arg(QString::fromUtf8(prefix)));
}

void XmlScanner::declaration(const QByteArray &text)
{
    // <?xml version='1.0' encoding='…'?>: only the encoding matters here.
    const qsizetype at = text.indexOf("encoding");
    // A declaration without a readable encoding leaves the encoding as the first bytes showed it.
    if (at < 0)
        return;
    qsizetype i = at + 8;
    while (i < text.size() && (isSpace(text[i]) || text[i] == '='))
        ++i;
    if (i >= text.size() || (text[i] != '\'' && text[i] != '"'))
        return;
    const qsizetype close = text.indexOf(text[i], i + 1);
    if (close < 0)
        return;
    const QByteArray encoding = text.mid(i + 1, close - i - 1).toLower();
    if (decoder_ || encoding == "utf-8" || encoding == "utf8")
        return; // UTF-16 was found by its first bytes already
    const auto known = QStringConverter::encodingForName(encoding.constData());
    if (!known)
        fail(QStringLiteral("The file's encoding %1 is not supported").arg(QString::fromLatin1(encoding)));
    if (*known == QStringConverter::Utf8)
        return;
    // The rest of the file is in that encoding: turn what was read of it already.
    decoder_.emplace(*known);
    // Here pos_ is just past "?>", so the bytes after it were read raw in the declared encoding.
    // They are decoded in place, and readMore decodes later pieces because decoder_ is now set.
    const QString rest = (*decoder_)(QByteArrayView(buf_.constData() + pos_, end_ - pos_));
    buf_.truncate(pos_);
    buf_.append(rest.toUtf8());
    end_ = buf_.size();
}

void XmlScanner::startTag()
{
    consume(1); // '<'
    // qname_ is set before the attributes because the sink lambda reads it while a value streams.
    qname_ = name();
    attributes_.clear();
    rawNames_.clear();
    std::vector<QByteArray> values;
    std::vector<int> streamed;
    const QByteArray *current = nullptr; // the attribute being read
    std::function<ValueSink *()> sink;
    if (sinkFor_) {
        // Asked only for a long value, with the element's namespace as the
        // elements around it declare it.
        sink = [&] {
            // The lookup runs while attributes are still being read, before this element's own
            // xmlns declarations are pushed, so only enclosing elements count.
            const qsizetype colon = qname_.indexOf(':');
            const QByteArray prefix = colon < 0 ? QByteArray() : qname_.left(colon);
            QByteArray elementNs;
            for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
                if (it->prefix == prefix) {
                    elementNs = it->uri;
                    break;
                }
            return sinkFor_(elementNs, colon < 0 ? qname_ : qname_.mid(colon + 1), *current);
        };
    }
    bool empty = false;
    for (;;) {
        // Comparing bytesRead around the skip tells whether white space came before this
        // attribute: <a x='1'y='2'> fails at y.
        const qint64 before = bytesRead();
        skipWhiteSpace(false);
        const bool spaced = bytesRead() > before;
        const char c = peek();
        if (c == '>') {
            consume(1);
            break;
        }
        if (c == '/') {
            if (!fill(2))
                truncated();
            if (peek(1) != '>')
                fail(QStringLiteral("The file is not XML: \"/\" inside a tag"));
            consume(2);
            empty = true;
            break;
        }
        if (!rawNames_.empty() && !spaced)
            fail(QStringLiteral("The file is not XML: attributes must be separated by white space"));
        QByteArray attributeName = name();
        skipWhiteSpace(false);
        if (peek() != '=')
            fail(QStringLiteral("The file is not XML: \"=\" expected after %1").arg(QString::fromUtf8(attributeName.left(100))));
        consume(1);
        skipWhiteSpace(false);
        const char quote = peek();
        if (quote != '\'' && quote != '"')
            fail(QStringLiteral("The file is not XML: an attribute value must be quoted"));
        consume(1);
        values.emplace_back();
        current = &attributeName;
        // Only unprefixed attributes are offered to the sink; prefixed ones stay whole in values.
        const bool mayStream = sinkFor_ && !attributeName.contains(':');
        streamed.push_back(value(quote, values.back(), mayStream ? &sink : nullptr));
        rawNames_.push_back(std::move(attributeName));
        if (qsizetype(rawNames_.size()) > kMaxAttributes)
            fail(QStringLiteral("The file is not XML: too many attributes"));
    }
    // The same attribute twice is not XML.
    if (rawNames_.size() > 1) {
        // Duplicates are found on the names as written: a pairwise check up to 16 attributes, and
        // a set above that, so a tag with very many attributes does not cost quadratic time.
        if (rawNames_.size() <= 16) {
            for (size_t i = 0; i < rawNames_.size(); ++i)
                for (size_t j = i + 1; j < rawNames_.size(); ++j)
                    if (rawNames_[i] == rawNames_[j])
                        fail(QStringLiteral("The file is not XML: the attribute %1 appears twice").arg(QString::fromUtf8(rawNames_[i])));
        } else {
            QSet<QByteArray> seen;
            for (const QByteArray &n : rawNames_) {
                if (seen.contains(n))
                    fail(QStringLiteral("The file is not XML: the attribute %1 appears twice").arg(QString::fromUtf8(n)));
                seen.insert(n);
            }
        }
    }
    if (rootSeen_ && open_.empty())
        fail(QStringLiteral("The file is not XML: there is more after the document's end"));
    if (int(open_.size()) >= kMaxDepth)
        fail(QStringLiteral("The file is not a saved record set: its elements are nested too deeply"));

    // Declarations are bound at the new element's depth before any prefix is resolved. That way an
    // element's own xmlns attributes apply to its name and attributes, and endTag drops them by
    // that depth.
    const int depth = int(open_.size()) + 1;
    for (size_t i = 0; i < rawNames_.size(); ++i) {
        const QByteArray &n = rawNames_[i];
        if (n == "xmlns")
            bindings_.push_back({QByteArray(), values[i], depth});
        else if (n.startsWith("xmlns:"))
            bindings_.push_back({n.mid(6), values[i], depth});
    }
    // xmlns attributes are not reported; each other attribute gets its resolved namespace and
    // moves its value out of values.
    for (size_t i = 0; i < rawNames_.size(); ++i) {
        const QByteArray &n = rawNames_[i];
        if (n == "xmlns" || n.startsWith("xmlns:"))
            continue;
        const qsizetype colon = n.indexOf(':');
        Attribute a;
        if (colon < 0) {
            a.local = n;
        } else {
            a.ns = resolve(n.left(colon), true);
            a.local = n.mid(colon + 1);
        }
        a.value = std::move(values[i]);
        a.streamed = streamed[i];
        attributes_.push_back(std::move(a));
    }
    const qsizetype colon = qname_.indexOf(':');
    ns_ = resolve(colon < 0 ? QByteArray() : qname_.left(colon), false);
    local_ = colon < 0 ? qname_ : qname_.mid(colon + 1);
    open_.push_back(qname_);
    rootSeen_ = true;
    // For <a/> no end tag follows, so next() returns the EndElement on its next call and pops what
    // this call pushed.
    pendingEnd_ = empty;
}

void XmlScanner::endTag()
{
    consume(2); // "</"
    const QByteArray n = name();
    skipWhiteSpace(false);
    if (peek() != '>')
        fail(QStringLiteral("The file is not XML: \">\" expected after </%1").arg(QString::fromUtf8(n.left(100))));
    consume(1);
    // Qualified names are compared as written, so <p:a> must close with </p:a>.
    if (open_.empty() || open_.back() != n)
        fail(QStringLiteral("The file is not XML: </%1> does not close the open element").arg(QString::fromUtf8(n.left(100))));
    const qsizetype colon = n.indexOf(':');
    // The namespace is resolved before this element's declarations are popped, so an end tag
    // resolves like its start tag.
    ns_ = resolve(colon < 0 ? QByteArray() : n.left(colon), false);
    local_ = colon < 0 ? n : n.mid(colon + 1);
    const int depth = int(open_.size());
    while (!bindings_.empty() && bindings_.back().depth >= depth)
        bindings_.pop_back();
    open_.pop_back();
}

XmlScanner::Token XmlScanner::next()
{
    // An empty element's end is reported without reading anything, dropping its bindings and open_
    // entry just as endTag would.
    if (pendingEnd_) {
        pendingEnd_ = false;
        const int depth = int(open_.size());
        while (!bindings_.empty() && bindings_.back().depth >= depth)
            bindings_.pop_back();
        open_.pop_back();
        return Token::EndElement;
    }
    for (;;) {
        // The end of input is accepted only after the root has closed. With elements still open it
        // is truncation, and with no root at all the file is not XML.
        if (!fill(1)) {
            if (!open_.empty())
                truncated();
            if (!rootSeen_)
                fail(QStringLiteral("The file is empty or is not XML"));
            return Token::EndOfDocument;
        }
        if (peek() != '<') {
            // Text: skipped inside elements; outside them only white space may stand.
            const char *begin = buf_.constData() + pos_;
            const void *lt = std::memchr(begin, '<', size_t(end_ - pos_));
            const qsizetype run = lt ? static_cast<const char *>(lt) - begin : end_ - pos_;
            if (open_.empty())
                for (qsizetype i = 0; i < run; ++i)
                    if (!isSpace(begin[i]))
                        fail(rootSeen_ ? QStringLiteral("The file is not XML: there is more after the document's end")
                                       : QStringLiteral("The file is not XML"));
            pos_ += run;
            continue;
        }
        if (!fill(2))
            truncated();
        const char second = peek(1);
        if (second == '?') {
            // The XML declaration may stand only at the very first byte of UTF-8 text; other
            // instructions are skipped wherever they appear.
            const bool mayDeclare = bytesRead() == 0;
            consume(2);
            const QByteArray text = skipPast("?>", true, 4096);
            // The target must be exactly "xml", so "xml-stylesheet" is an ordinary instruction and
            // is skipped.
            if (text.startsWith("xml") && (text.size() == 3 || isSpace(text[3]))) {
                if (!mayDeclare)
                    fail(QStringLiteral("The file is not XML: an XML declaration must come first"));
                declaration(text);
            }
        } else if (second == '!') {
            if (!fill(4))
                truncated();
            if (buf_.mid(pos_, 4) == "<!--") {
                consume(4);
                skipPast("-->");
            } else if (fill(9) && buf_.mid(pos_, 9) == "<![CDATA[") {
                if (open_.empty())
                    fail(QStringLiteral("The file is not XML"));
                consume(9);
                skipPast("]]>");
            } else if (fill(9) && buf_.mid(pos_, 9).toUpper() == "<!DOCTYPE") {
                fail(QStringLiteral("The file has a document type declaration, which a saved record set never has; "
                                    "it is refused so that no entity in it is expanded"));
            } else {
                fail(QStringLiteral("The file is not XML"));
            }
        } else if (second == '/') {
            endTag();
            return Token::EndElement;
        } else {
            startTag();
            return Token::StartElement;
        }
    }
}

void XmlScanner::skipElement()
{
    // depth includes the element just started, and the loop ends once its end pops open_ below
    // that. For an element at depth 3, a nested element goes to 4 and back, and its own end leaves
    // 2.
    const int depth = int(open_.size());
    while (int(open_.size()) >= depth) {
        if (next() == Token::EndOfDocument)
            truncated();
    }
}

} // namespace store::xml
