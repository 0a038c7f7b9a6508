#pragma once

// Fills the screen registry with the application's screens. Subsystems whose
// screens are not built yet are registered as placeholders.
void PXRegisterAppScreens();
