/*
 * Starts the program with the bitmap carousel build's settings.
 */
#include "handscene/app/Builds.h"

int main(int argc, char** argv)
{
    return handscene::runProgram(argc, argv, handscene::bitmapCarouselBuild);
}
