#pragma once

class TPDFDocument;

// Rebuilding the cross-reference data of a file whose own data are unusable,
// from what its bytes still hold.

// Scans FileBytes for object headers ("N G obj"; of two definitions of a
// number the later in the file wins) and trailer dictionaries (the last one
// in the file wins, a cross-reference stream's dictionary counting as one),
// and builds the slots from them as ReadXRef does. When no trailer names a
// usable catalog, the last object whose "Type" is "Catalog" becomes the
// trailer's "Root". False when the file holds no object at all, or holds an
// encryption dictionary that no surviving trailer names.
bool RebuildXRef(TPDFDocument& document);

// Every node the page tree names (its "Kids", down to the pages, and each
// page's "Contents") is present; a repaired file whose pages point at
// missing objects is not loaded.
bool PagesComplete(TPDFDocument& document);
