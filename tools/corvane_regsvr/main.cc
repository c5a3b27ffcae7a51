// corvane-regsvr: registers or unregisters an add-on library by calling
// its exports, in the manner of regsvr32. See regsvr_args.h.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/corvane_regsvr/regsvr_args.h"
#include "tools/corvane_regsvr/regsvr_run.h"

int main(int argc, char** argv) {
  try {
    corvane::RegsvrArgs args;
    std::string error;
    if (!corvane::ParseRegsvrArgs(
            std::vector<std::string>(argv + 1, argv + argc), &args, &error)) {
      std::cerr << "corvane-regsvr: " << error << "\n"
                << corvane::RegsvrUsage();
      return corvane::kRegsvrExitBadArguments;
    }
    return corvane::RunRegsvr(args, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "corvane-regsvr: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "corvane-regsvr: unexpected failure\n";
  }
  return corvane::kRegsvrExitBadArguments;
}
