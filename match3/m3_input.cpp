// The board's mouse handlers and the selection.
#include "match3/m3.h"

bool CM3::ScreenToCell(int* column, int* row, double x, double y) { return false; }
bool CM3::IsInputAllowed() const { return false; }
bool CM3::TakesInput() const { return false; }
void CM3::OnMouseDown(double x, double y) {}
void CM3::OnMouseMove(double x, double y) {}
void CM3::OnMouseUp(double x, double y) {}
