#pragma once
// What the browser needs from the whole process, before and while any page exists.
namespace sorvel {

// Call in main() before the application object is made: the floating-point state the program
// starts with is kept so that TDisableErrors can bring it back.
void InitWebHostProcess();

// Every floating-point exception masked (false), or the state kept by InitWebHostProcess back
// (true). Script-hosting code may divide by zero and expects no trap for it.
void SetFloatingPointExceptions(bool enabled);

}  // namespace sorvel
