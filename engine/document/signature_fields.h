#pragma once

class TPDFDocument;

// Whether document carries a digital signature: a signature field (field
// type "Sig", own or inherited) whose value is a signature dictionary with
// "ByteRange" and "Contents". Fields are looked for in the form's field tree
// (the catalog's AcroForm "Fields" and their "Kids") and among the pages'
// annotations, for widgets that the field tree misses. A signed file
// rewritten in any way no longer matches its signatures.
bool HasDigitalSignature(TPDFDocument& document);
