#pragma once

// The desktop's modal message box with one OK button, shown on the calling thread. Without a
// display or a program to show it, the caption and message go to standard error and the call
// returns at once.
void showDesktopMessageBox(const char* caption, const char* message);

// Tests replace the box with a hook that is called instead.
using MessageBoxHook = void (*)(const char* caption, const char* message);
void setMessageBoxHook(MessageBoxHook hook);
