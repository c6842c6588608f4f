#pragma once

class QTableView;

// Sets the lock list's column widths: the design's widths, made for an
// 8-point Verdana, scaled by how wide this font's characters are against
// Verdana's, and never narrower than the column's caption needs.
void FitLockColumns(QTableView& view);
