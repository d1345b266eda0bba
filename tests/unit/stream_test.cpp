#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "stream.h"

TEST(StreamSmoke, Builds) { SUCCEED(); }
