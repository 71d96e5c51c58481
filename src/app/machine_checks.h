// Whether this machine can run the program: the Windows version and the
// display's colours, asked of the system at each call.
#pragma once

// False only on an NT system older than 5.0 with service pack 2; a version
// that cannot be read is not held against the machine.
bool IsRunningWindowsSupported();
// False when the display shows fewer than 256 colours.
bool DisplayHasEnoughColours();
