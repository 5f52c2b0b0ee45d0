// Stand-in for the help viewer: prints where vorfax's help text lies (the
// file named as argument, else vorfax_help.txt in the installation folder).
#include <iostream>
#include <string>

#include "kit.h"

int main(int argc, char** argv) {
  std::string file = argc > 1 ? argv[1] : (kit::installFolder() / "vorfax_help.txt").string();
  std::cout << "Vorfax help: " << file << '\n';
  return 0;
}
