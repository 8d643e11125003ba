/* A loadable module that is not a plug-in: it has no LuaRegister entry. */
int corvel_test_not_a_plugin(void);

int corvel_test_not_a_plugin(void)
{
    return 1;
}
