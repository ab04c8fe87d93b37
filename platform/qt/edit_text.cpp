// Byte text to shown text and back for the edit controls. The mapping is recomputed from the
// bytes on every call, a walk over at most 16 KB, which keeps one truth (the engine's bytes)
// instead of a second table that could drift from it.
#include "platform/qt/edit_text.h"

namespace qtview {

namespace {

bool IsBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// Length in bytes of the line break at `i` (CR LF 2, a lone CR or LF 1), 0 when none.
int BreakLength(const std::string& bytes, size_t i) {
    if (bytes[i] == '\r') return (i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
    return bytes[i] == '\n' ? 1 : 0;
}

} // namespace

QString WidgetText(const std::string& bytes, bool multiLine) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) {
        int br = multiLine ? BreakLength(bytes, i) : 0;
        if (br) {
            out += QLatin1Char('\n');
            i += static_cast<size_t>(br - 1);
        } else {
            out += QChar(static_cast<unsigned char>(bytes[i]));
        }
    }
    return out;
}

int ByteToWidget(const std::string& bytes, int bytePos) {
    int w = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<int>(i) >= bytePos) return w;
        int br = BreakLength(bytes, i);
        if (br == 2) {
            if (static_cast<int>(i) + 1 == bytePos) return w;
            ++i;
        }
        ++w;
    }
    return w;
}

int WidgetToByte(const std::string& bytes, int widgetPos) {
    int w = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (w >= widgetPos) return static_cast<int>(i);
        if (BreakLength(bytes, i) == 2) ++i;
        ++w;
    }
    return static_cast<int>(bytes.size());
}

std::string ApplyWidgetText(const std::string& old, const QString& shown, bool multiLine) {
    QString before = WidgetText(old, multiLine);
    qsizetype oldLen = before.size(), newLen = shown.size();
    qsizetype prefix = 0;
    auto same = [](QChar a, QChar b) { return a == b || (IsBreak(a) && IsBreak(b)); };
    while (prefix < oldLen && prefix < newLen && same(before[prefix], shown[prefix]))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < oldLen - prefix && suffix < newLen - prefix &&
           same(before[oldLen - 1 - suffix], shown[newLen - 1 - suffix]))
        ++suffix;

    size_t from = 0, to = 0;
    if (multiLine) {
        from = static_cast<size_t>(WidgetToByte(old, static_cast<int>(prefix)));
        to = static_cast<size_t>(WidgetToByte(old, static_cast<int>(oldLen - suffix)));
    } else {
        from = static_cast<size_t>(prefix);
        to = static_cast<size_t>(oldLen - suffix);
    }
    std::string middle;
    for (qsizetype i = prefix; i < newLen - suffix; ++i) {
        QChar c = shown[i];
        if (multiLine && IsBreak(c))
            middle += "\r\n";
        else
            middle += c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?';
    }
    return old.substr(0, from) + middle + old.substr(to);
}

} // namespace qtview
