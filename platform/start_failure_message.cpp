/*
 * Looks a start result code up in a fixed table and puts the prefix before its message.
 */
#include "platform/start_failure_message.h"

#include <map>

namespace vamo::platform {

std::optional<std::string> startFailureMessage(int code, std::string_view prefix) {
    static const std::map<int, std::string_view> messages{
        {0, "操作系统资源溢出! "},
        {2, "指定的文件没有找到. "},
        {3, "指定的文件路径没有找到. "},
        {5, "操作系统拒绝访问指定的文件. "},
        {8, "没有足够的内存来完成此操作 "},
        {11, "指定的.EXE文件非法(不是一个有效的Win32程序) "},
        {26, "发生了一个访问共享冲突 "},
        {27, "文件名的关联不完整或是一个非法关联 "},
        {28, "由于请求时间超期,DDE   事务无法完成 "},
        {29, "事务失败 "},
        {30, "其它DDE事务正在处理无法响应当前请求事务. "},
        {31, "没有与当前文件扩展名相关联的服务程序 "},
        {32, "指定的动态连接库没有找到 "},
    };
    // Codes missing from the table, including start_result::started (42), give nullopt. Codes 26
    // to 32 are in the table although startDetached never returns them.
    const auto found = messages.find(code);
    if (found == messages.end()) {
        return std::nullopt;
    }
    return std::string(prefix) + std::string(found->second);
}

} // namespace vamo::platform
