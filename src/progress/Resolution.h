// Resolution: one display mode the screen offers, as the settings list them.
#pragma once

struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 0;  // Hz
};
