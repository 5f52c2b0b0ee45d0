// kest: BFDH face list for vorfax from PLIRON.INP in the current folder.
#include <iostream>

#include "kest_input.h"

int main() { return kest::runKest(".", std::cerr); }
