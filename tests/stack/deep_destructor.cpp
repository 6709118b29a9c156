// A path over the stack budget that runs through a complete-object destructor. The caller names
// ~Deep() by its complete-object symbol, which the compiler emits as a second name of the
// base-object destructor; the frames sit under the other name. A measure that takes the two for
// different functions sees a path of one small frame.
//
// Destroy 16 + ~Deep 272 + Level1, Level2 and Level3 464 each = 1,680 bytes.

void Use(char* buffer);

__attribute__((noinline)) void Level3()
{
    char buffer[448];
    Use(buffer);
}

__attribute__((noinline)) void Level2()
{
    char buffer[448];
    Use(buffer);
    Level3();
    Use(buffer);
}

__attribute__((noinline)) void Level1()
{
    char buffer[448];
    Use(buffer);
    Level2();
    Use(buffer);
}

struct Deep {
    ~Deep();
    char* held;
};

Deep::~Deep()
{
    char buffer[256];
    Use(buffer);
    Level1();
    Use(held);
}

void Destroy(Deep* deep)
{
    deep->~Deep();
    Use(nullptr);
}
