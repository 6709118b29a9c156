// A call through a function pointer, which the gate is told may reach DeepStep or ShallowStep.
//
// Dispatch 224 + DeepStep 416 = 640 bytes (ShallowStep has 128).

void Use(char* buffer);

void DeepStep(char* from)
{
    char buffer[400];
    Use(buffer);
    Use(from);
}

void ShallowStep(char* from)
{
    char buffer[100];
    Use(buffer);
    Use(from);
}

void Dispatch(void (*step)(char*))
{
    char buffer[200];
    Use(buffer);
    step(buffer);
    Use(buffer);
}
