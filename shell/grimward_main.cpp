// grimward_main.cpp: the game program's entry point.
int main() { return 0; }
