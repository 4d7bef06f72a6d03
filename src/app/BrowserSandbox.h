#pragma once

// The help page's browser engine (Chromium) refuses to start as root while its
// sandbox is on. For a process whose effective user is root, and only then,
// this switches the sandbox off. Call it before the application object is made.
void allowBrowserAsRoot();
