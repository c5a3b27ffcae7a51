// corvane-service: see service_command.h.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "service/service_command.h"

int main(int argc, char** argv) {
  try {
    // Drops the program name; with argc of 1 the vector is empty, and RunServiceCommand writes the
    // help text to err and returns 2.
    std::vector<std::string> args(argv + 1, argv + argc);
    return corvane::RunServiceCommand(args, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "corvane-service: " << e.what() << "\n";
    return 1;
  }
}
