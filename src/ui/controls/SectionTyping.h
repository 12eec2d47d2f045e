#pragma once
// Typing a date or time over a date-time field as one writes it: with the whole text selected
// (Ctrl+A) the first digit starts the first part, and a separator moves to the part after the
// one typed in, also when the digits filled their part and the field has moved on by itself
// (so "19:04:00" gives 19:04:00, not a skipped minute), and also when Shift went down before it.
// After a click into a part the first digit replaces that whole part, and digits alone change it
// (and the parts after it); a whole time typed there - a separator after its first digits, or
// more digits than the parts from the clicked one on hold - is that time, from the first part.
class QDateTimeEdit;

namespace sorvel {

void InstallSectionTyping(QDateTimeEdit& edit);

}  // namespace sorvel
