// Corvane PDV: the till program.
#include "app/programa.h"

int main(int argc, char **argv)
{
    return corvane::app::executaPrograma(argc, argv);
}
