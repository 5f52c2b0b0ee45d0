// pliron: the console program. Arguments are ignored.
#include <iostream>

#include "pliron.h"

int main() {
  std::ios::sync_with_stdio(false);
  return pliron::runPliron(std::cin, std::cout, std::cerr);
}
