#pragma once

#include <string>
#include <string_view>

#include "engine/document/pdf_fixture.h"

// A one-page file with one signature field, its widget on the page: field
// (object 4) holds fieldEntries, its value (object 5) signatureEntries. The
// defaults make a signed file; the signature is not a valid one, which
// detection does not need.
inline std::string SignedFixtureBytes(
    std::string_view fieldEntries = "/FT /Sig /T (Signature1) /V 5 0 R",
    std::string_view signatureEntries =
        "/Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
        "/ByteRange [0 10 20 30] /Contents <3082>")
{
    TPdfFixture pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /SigFlags 3 >> >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>")
        .Object(4, "<< /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R /F 132 " +
                       std::string(fieldEntries) + " >>")
        .Object(5, "<< " + std::string(signatureEntries) + " >>");
    return pdf.Table("/Root 1 0 R").Bytes();
}
