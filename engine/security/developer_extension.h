#pragma once

class TPDFDocument;

// Declares in the catalog's "Extensions" the ADBE developer extension that
// readers expect of 256-bit AES revision 6 files (base version 1.7,
// extension level 8). An ADBE entry of a higher level stays as it is, and a
// document whose header says 2.0 gets none: that version has the format
// built in.
void DeclareAes256Extension(TPDFDocument& document);
