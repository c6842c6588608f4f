#pragma once

#include <string>
#include <string_view>

class TPDFDocument;

// The text of a PDF text string: UTF-16BE after FE FF, UTF-8 after EF BB BF,
// PDFDocEncoding otherwise.
std::u16string DecodeTextString(std::string_view bytes);

// The "pdf:Producer" property of an XMP packet (element or attribute form),
// its XML entities resolved; empty when the packet has none.
std::u16string XmpProducer(std::string_view packet);

// The document's producer: the information dictionary's "Producer", else
// its XMP metadata's; empty when neither names one. Changes nothing.
std::u16string DocumentProducer(TPDFDocument& document);
