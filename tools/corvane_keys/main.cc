// corvane-keys: makes and checks the key files of an installation and its
// service. See keys_command.h for the commands.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/corvane_keys/keys_command.h"

int main(int argc, char** argv) {
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    return corvane::RunKeysCommand(args, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "corvane-keys: " << e.what() << "\n";
    return 1;
  }
}
