// A frame larger than what it jumps to. Big's last call is a tail jump (`b Small`), made after its
// epilogue has popped its 496 bytes, so Small's 32 run on Level3's frame; but Big's own frame
// was live before that, and it is the deeper of the two.
//
// Level1, Level2 and Level3 464 each + Big 496 = 1,888 bytes; through Small, only 1,424.

void Use(char* buffer);

__attribute__((noinline)) void Small()
{
    char buffer[16];
    Use(buffer);
}

__attribute__((noinline)) void Big(int seed)
{
    volatile char buffer[480];
    for (int i = 0; i < 480; ++i)
        buffer[i] = static_cast<char>(seed + i);
    Small();
}

__attribute__((noinline)) void Level3(int seed)
{
    char buffer[448];
    Use(buffer);
    Big(seed);
    Use(buffer);
}

__attribute__((noinline)) void Level2(int seed)
{
    char buffer[448];
    Use(buffer);
    Level3(seed);
    Use(buffer);
}

void Level1(int seed)
{
    char buffer[448];
    Use(buffer);
    Level2(seed);
    Use(buffer);
}
