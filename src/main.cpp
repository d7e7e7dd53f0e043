/*
 * Hands the command-line arguments, without the program name, to run_app.
 */
#include "app/app.hpp"

int main(int argc, char** argv) {
    return gloop::run_app({argv + 1, argv + argc});
}
