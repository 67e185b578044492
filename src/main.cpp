// The module's entry point; the application frame builds on it.
int main()
{
    return 0;
}
