// tsgen: writes TS recordings of a MediaHighway EPG carousel from a guide description, for tests and the demo.
#include "UTsgenCommand.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const TSystemClock clock;
    return RunTsgen(arguments, clock, std::cout, std::cerr);
}
