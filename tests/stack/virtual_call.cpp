// A virtual call through a base: it may reach the slot's function in the class named and in every
// class derived from it, and the deepest of them counts.
//
// CallThrough 224 + Deep::Run 416 = 640 bytes (Step::Run has 32, Shallow::Run 128).

void Use(char* buffer);

struct Step {
    virtual ~Step();
    virtual void Run();
};

struct Deep : Step {
    void Run() override;
};

struct Shallow : Step {
    void Run() override;
};

Step::~Step() = default;

void Step::Run()
{
    char buffer[16];
    Use(buffer);
}

void Deep::Run()
{
    char buffer[400];
    Use(buffer);
}

void Shallow::Run()
{
    char buffer[100];
    Use(buffer);
}

void CallThrough(Step& step)
{
    char buffer[200];
    Use(buffer);
    step.Run();
    Use(buffer);
}
