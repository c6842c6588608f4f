#pragma once

#include <string>

class TPDFDocument;

// Local calendar date and wall-clock time, as read from the clock.
struct PdfLocalTime
{
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

// "D:yyyymmddHHmmss" followed by "Z" for UTC or the signed offset as HH'mm'.
// offsetMinutes is positive east of UTC.
std::string FormatPdfDate(const PdfLocalTime& local, int offsetMinutes);
// The current local time as a PDF date string, with the C library's offset.
std::string PDFDateNow();

// Stores value under key in the information dictionary as a PDF text string
// and mirrors the well-known keys into the XMP metadata packet (left alone
// on a protected document). Never throws.
void SetInfo(TPDFDocument& document, const std::string& key, const std::u16string& value,
             bool forceUnicode);
// Stores already encoded bytes under key in the information dictionary.
void SetInfoEntry(TPDFDocument& document, const std::string& key, const std::string& bytes);

// Decoded data of the catalog's XMP metadata stream, or empty when there is none.
std::string GetMetadata(TPDFDocument& document);
// Replaces the catalog's metadata stream data (uncompressed); does nothing on
// a protected document.
void SetMetadata(TPDFDocument& document, const std::string& bytes);
