// What ties the program to Windows outside its windows: the value in the
// user's Run key that starts it with Windows, and the registration of the
// callto: URL protocol that hands a number to it.
#pragma once

// On: writes the quoted executable path with " -nosplash -minimized" under
// the product name, unless the value already names this executable. Off:
// deletes the value.
void SetRunAtWindowsStart(bool bOn);

// Registers (or with false removes) the callto: protocol; true when every
// step succeeded.
bool RegisterCalltoProtocol(bool bRegister);
// True when callto: opens this executable with the number.
bool IsCalltoProtocolRegistered();
