// Anchors the fakes library; the fakes themselves are header-only.
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeScreenProvider.h"
