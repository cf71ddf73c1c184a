// The program: command line, choice of backends, scene assembly and the frame loop.
#pragma once

namespace App {

int Main(int argc, char** argv);

} // namespace App
