// The bridge between an edit control's bytes (the engine's text, where CR LF is two characters)
// and the text a Qt editor shows, where every line break is one character. Bytes 0x80..0xFF
// show as Latin-1; CR LF, a lone LF and a lone CR each show as one line break and are kept as
// they were wherever the person did not type, so a byte position the system computes always
// lands on the character it means. A line break a person types becomes CR LF.
#pragma once

#include <QString>
#include <string>

namespace qtview {

QString WidgetText(const std::string& bytes, bool multiLine);

// Positions: a byte position inside a CR LF pair maps to the line break itself.
int ByteToWidget(const std::string& bytes, int bytePos);
int WidgetToByte(const std::string& bytes, int widgetPos);

// The bytes after a person changed the shown text from WidgetText(old) to `shown`: the part
// between the unchanged start and the unchanged end is replaced, everything else keeps its
// bytes. Characters beyond Latin-1 become '?', since the system's text is 8-bit.
std::string ApplyWidgetText(const std::string& old, const QString& shown, bool multiLine);

} // namespace qtview
