#pragma once

#include <cstdint>

class TPDFDocument;

// Turns the document into a new blank one: version 1.4, one empty US-Letter
// page, objects 1 to 4 the Pages node, the page, the catalog and an empty
// information dictionary, a fresh file identifier held twice in "ID", and
// page 1 current. Returns 1.
std::int32_t InitBlank(TPDFDocument& document);
