// preview/preview_main.cpp: the fillet-preview command.
#include "preview/preview.h"

int main(int argc, char** argv)
{
    return preview_main(argc, argv);
}
