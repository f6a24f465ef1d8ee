#include "progress/TavoLocalize.h"

#include <gtest/gtest.h>
