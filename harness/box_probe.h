#pragma once
// What the test driver and box_probe.dll, which it loads into the program
// under test, agree on (see box_probe.cpp).
#include <windows.h>

namespace boxprobe {

constexpr char kFileName[] = "box_probe.dll";
// The message hook procedure the DLL exports (undecorated: linked with --kill-at).
constexpr char kHookProcedure[] = "ProbeBoxIcon";
// Registered message posted to a message box to ask for its icon.
constexpr char kRequestMessage[] = "Voltamire.BoxProbe.Request";
// Window property of the box that carries the answer: kAnswered | the MB_ICON*
// flag of the icon shown (0 for none, MB_ICONMASK for an icon of no known kind).
constexpr char kAnswerProperty[] = "Voltamire.BoxProbe.Icon";
constexpr UINT_PTR kAnswered = 0x10000;

}  // namespace boxprobe
