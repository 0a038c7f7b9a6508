#pragma once

// Fills the screen registry with the application's screens (subsystems whose
// screens are not built yet are registered as placeholders) and installs
// what the news article shares through.
void PXRegisterAppScreens();
