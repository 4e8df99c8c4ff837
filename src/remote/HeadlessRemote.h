#pragma once

#include <QString>
#include <iosfwd>

class TRemoteControlModel;

// A run without a screen: the remote control is the way in. Switches it on for this run (on the port of
// TUNELARK_REMOTE_PORT when given), with a random password for the run unless one is stored, and prints
// the addresses and the password. On failure prints which port is busy and how to choose another, and
// returns false.
bool StartHeadlessRemote(TRemoteControlModel &remote, std::ostream &out, std::ostream &err);
