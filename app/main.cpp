#include <cstdio>

int main(int argc, char** argv)
{
    std::puts("vez: the database server is up; the program's windows are not built yet.");
    return 0;
}
