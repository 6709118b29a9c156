// Recursion: the gate cuts the cycle where it closes, counts each frame once, and fails.
//
// Ping 224 + Pong 128 = 352 bytes.

void Use(char* buffer);
void Pong(int depth);

void Ping(int depth)
{
    char buffer[200];
    Use(buffer);
    if (depth > 0)
        Pong(depth - 1);
    Use(buffer);
}

void Pong(int depth)
{
    char buffer[100];
    Use(buffer);
    Ping(depth);
    Use(buffer);
}
