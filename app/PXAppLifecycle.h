#pragma once

// The application's life cycle as the platform drives it: what the delegate
// and the notification observers hear at start-up, when the user leaves the
// app and when they come back. The program and the end-to-end suite both go
// through these, so the suite runs the start-up the program runs.

#include <functional>

class AppDelegate;

// Finishes launching (the delegate picks the first page) and makes the app
// active for the first time.
void PXAppLaunch(AppDelegate& delegate);

void PXAppEnterBackground(AppDelegate& delegate);

// `fromBackground`: the app comes back to the foreground rather than
// starting. `whileInactive` runs after entering the foreground and before
// becoming active, e.g. to hand over the notification the user opened.
void PXAppBecomeActive(AppDelegate& delegate, bool fromBackground,
                       const std::function<void()>& whileInactive = {});

// The app ends in order (SIGTERM, SIGHUP, SIGINT, the window's close, the
// display's loss): every alarm of this run the server has not answered is
// sent now and given a few seconds to reach it, with a notice in the window
// (PXAlarmEvidence::beforeOrderlyEnd); then the observers of the end store
// the settings, close the databases and keep the trip, and `ended` runs. A
// second call while the first waits does nothing. What they store goes to
// disk before that wait and before each of its last words too
// (kShouldSaveBeforeTerminate): those may last past a session manager's kill.
void PXAppTerminate(std::function<void()> ended);

// The app's window can no longer be seen (its display ended, or stopped
// answering and was taken as gone): what the end would show goes to the log
// alone, and the end waits for nobody to read it. Before PXAppTerminate when
// the display's loss ends the app.
void PXAppDisplayGone();
