#include "support/program_fixture.h"
